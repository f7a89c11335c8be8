" Follows every entry of the quickfix list that vim -q loaded and writes where each jump lands:
" file, line, source text | the tree line after its prefix.
let s:out = []
let s:qf = getqflist()
for s:i in range(len(s:qf))
  if s:qf[s:i].valid
    execute 'silent cc' (s:i + 1)
    call add(s:out, printf('%s:%d: %s | %s', fnamemodify(expand('%:p'), ':.'), line('.'),
          \ trim(getline('.')), trim(s:qf[s:i].text)))
  endif
endfor
call writefile(s:out, 'jumps.out')
qall!
