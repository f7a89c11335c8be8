;; Runs the command of ZEKRA_COMMAND as M-x compile does, waits for it, then follows every
;; jump of the compilation buffer: where each lands | the tree line after its prefix.
(load (expand-file-name "../follow_jumps.el" (file-name-directory load-file-name)) nil t)
(let* ((root default-directory)
       (coding-system-for-read 'utf-8)
       (buffer (compile (getenv "ZEKRA_COMMAND"))))
  (while (get-buffer-process buffer)
    (accept-process-output nil 0.1))
  (zekra-follow-jumps buffer root
                      (lambda (text) (string-trim (substring text (+ 2 (string-match ": " text)))))))
