# Fails when a file of the core library (device/, firmware/) or of the front ends' shared
# floor (frontend/) includes an SDL, OS or file header (the core reaches the world only
# through HostServices), or a floor above its own: the core never includes frontend/, and
# neither includes a front end (host/, web/).
file(GLOB_RECURSE core_files "${SOURCE_DIR}/device/*" "${SOURCE_DIR}/firmware/*")
file(GLOB_RECURSE frontend_files "${SOURCE_DIR}/frontend/*")
set(platform "#include[ \t]*[<\"](SDL[^>\"]*|sys/[^>\"]*|unistd\\.h|windows\\.h|winsock2?\\.h|fcntl\\.h|netinet/[^>\"]*|arpa/[^>\"]*|cstdio|stdio\\.h|fstream|iostream|filesystem|thread|mutex|chrono|ctime|time\\.h)[>\"]")
set(above_core "#include[ \t]*\"(frontend|host|web)/")
set(above_frontend "#include[ \t]*\"(host|web)/")

set(offenders "")
function(find_offenders files regex)
  foreach(path ${files})
    file(STRINGS "${path}" lines REGEX "${regex}")
    foreach(line ${lines})
      list(APPEND offenders "${path}: ${line}")
    endforeach()
  endforeach()
  set(offenders "${offenders}" PARENT_SCOPE)
endfunction()
find_offenders("${core_files};${frontend_files}" "${platform}")
find_offenders("${core_files}" "${above_core}")
find_offenders("${frontend_files}" "${above_frontend}")
if(offenders)
  list(JOIN offenders "\n" report)
  message(FATAL_ERROR "the core or frontend/ includes platform headers or a floor above:\n${report}")
endif()
