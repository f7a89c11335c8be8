;; Follows every jump of a compilation-mode buffer as RET would, and writes where each one
;; lands to jumps.out under ROOT: file, line, source text | what TEXT-OF takes of the line.
(require 'compile)
(require 'subr-x)

(defun zekra-follow-jumps (buffer root text-of)
  (let ((lines nil))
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
                          (funcall text-of text))
                  lines)))
      (user-error nil))                 ; past the last entry
    (let ((coding-system-for-write 'utf-8-unix))
      (with-temp-file (expand-file-name "jumps.out" root)
        (dolist (line (nreverse lines)) (insert line "\n"))))))
