# Fails when a file of the core library (device/, firmware/) or of the front ends' shared
# floor (frontend/) includes an SDL, OS or file header:
# the core reaches the world only through HostServices.
file(GLOB_RECURSE core_files "${SOURCE_DIR}/device/*" "${SOURCE_DIR}/firmware/*" "${SOURCE_DIR}/frontend/*")
set(forbidden "#include[ \t]*[<\"](SDL[^>\"]*|sys/[^>\"]*|unistd\\.h|windows\\.h|winsock2?\\.h|fcntl\\.h|netinet/[^>\"]*|arpa/[^>\"]*|cstdio|stdio\\.h|fstream|iostream|filesystem|thread|mutex|chrono|ctime|time\\.h)[>\"]")
set(offenders "")
foreach(path ${core_files})
  file(STRINGS "${path}" lines REGEX "${forbidden}")
  foreach(line ${lines})
    list(APPEND offenders "${path}: ${line}")
  endforeach()
endforeach()
if(offenders)
  list(JOIN offenders "\n" report)
  message(FATAL_ERROR "the core includes platform headers:\n${report}")
endif()
