# Every target of the project gets the same warning set; CI turns them into errors.
function(vantora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(VANTORA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
