# line_difference(out a b): the lines of text `a` that text `b` lacks, as a list (empty lines
# left out).
function(line_difference out a b)
  string(REPLACE "\n" ";" a_lines "${a}")
  string(REPLACE "\n" ";" b_lines "${b}")
  list(REMOVE_ITEM a_lines ${b_lines} "")
  set(${out} ${a_lines} PARENT_SCOPE)
endfunction()
