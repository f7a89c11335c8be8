;; Opens src/TAGJUMP.ZKT in the README's mode, follows every jump of it as RET would and
;; writes where each one lands: file, line, source text | report text after the prefix.
(let ((root default-directory) (lines nil) report)
  (find-file "src/TAGJUMP.ZKT")
  (setq report (current-buffer))
  (goto-char (point-min))
  (condition-case nil
      (while t
        (set-buffer report)
        (compilation-next-error 1)
        (let ((text (buffer-substring-no-properties (line-beginning-position)
                                                    (line-end-position))))
          (compile-goto-error)
          (push (format "%s:%d: %s | %s"
                        (file-relative-name buffer-file-name root)
                        (line-number-at-pos)
                        (string-trim (buffer-substring-no-properties (line-beginning-position)
                                                                     (line-end-position)))
                        (substring text (+ 2 (string-match "  " text))))
                lines)))
    (user-error nil))                   ; past the last entry
  (let ((coding-system-for-write 'utf-8-unix))
    (with-temp-file (expand-file-name "jumps.out" root)
      (dolist (line (nreverse lines)) (insert line "\n")))))
