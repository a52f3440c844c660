# Writes a help2man include file for a program with commands: a section per
# command holding that command's own --help, and EXAMPLES gathered from the
# examples those helps end with. The man page thus says no more and no less
# than the program's help.
# The commands are the program's own list (its hidden --commands), so a new
# command has its section without a word here.
# Usage: cmake -DPROGRAM=path -DOUT=file.h2m -P ZarnokManCommands.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${PROGRAM} --commands OUTPUT_VARIABLE COMMANDS RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR COMMANDS STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --commands failed")
endif()
string(STRIP "${COMMANDS}" COMMANDS)
string(REPLACE "\n" ";" COMMANDS "${COMMANDS}")
get_filename_component(name ${PROGRAM} NAME_WE)

# roff: a backslash is \e, and a line may not start with a dot or a quote.
function(roff text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(include "")
set(examples "")
foreach(command IN LISTS COMMANDS)
  execute_process(COMMAND ${PROGRAM} ${command} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${command} --help failed")
  endif()
  # The examples: the indented lines after "Example:" or "Examples:".
  string(FIND "${help}" "\nExample" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${PROGRAM} ${command} --help shows no example")
  endif()
  string(SUBSTRING "${help}" ${at} -1 tail)
  # A semicolon would split the list of lines.
  string(REPLACE ";" "@semicolon@" tail "${tail}")
  string(REGEX MATCHALL "\n  [^\n]+" lines "${tail}")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    string(REPLACE "@semicolon@" ";" line "${line}")
    roff("${line}" line)
    string(APPEND examples "${line}\n")
  endforeach()
  roff("${help}" help)
  string(APPEND include "[COMMAND ${command}]\n.nf\n${help}.fi\n\n")
endforeach()
string(APPEND include "[EXAMPLES]\n.nf\n${examples}.fi\n")
file(WRITE ${OUT} "${include}")
