;; Opens src/TAGJUMP.ZKT in the README's mode and follows every jump of it: where each lands |
;; the report text after the prefix.
(load (expand-file-name "../follow_jumps.el" (file-name-directory load-file-name)) nil t)
(let ((root default-directory))
  (find-file "src/TAGJUMP.ZKT")
  (zekra-follow-jumps (current-buffer) root
                      (lambda (text) (substring text (+ 2 (string-match "  " text))))))
