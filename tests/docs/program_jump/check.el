;; Runs the command of ZEKRA_COMMAND as M-x compile does, waits for it, then follows every
;; jump of the compilation buffer as RET would and writes where each one lands: file, line,
;; source text | the tree line after its prefix.
(require 'compile)
(let* ((root default-directory)
       (coding-system-for-read 'utf-8)
       (buffer (compile (getenv "ZEKRA_COMMAND")))
       (lines nil))
  (while (get-buffer-process buffer)
    (accept-process-output nil 0.1))
  (set-buffer buffer)
  (goto-char (point-min))
  (condition-case nil
      (while t
        (set-buffer buffer)
        (compilation-next-error 1)
        (let ((text (buffer-substring-no-properties (line-beginning-position)
                                                    (line-end-position))))
          (compile-goto-error)
          (push (format "%s:%d: %s | %s"
                        (file-relative-name buffer-file-name root)
                        (line-number-at-pos)
                        (string-trim (buffer-substring-no-properties (line-beginning-position)
                                                                     (line-end-position)))
                        (string-trim (substring text (+ 2 (string-match ": " text)))))
                lines)))
    (user-error nil))                   ; past the last entry
  (let ((coding-system-for-write 'utf-8-unix))
    (with-temp-file (expand-file-name "jumps.out" root)
      (dolist (line (nreverse lines)) (insert line "\n")))))
