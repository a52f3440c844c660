# The Linux editor's command line, run for real: answers without a display,
# errors on stderr with status 2.
function(expect args status out_match err_match)
  execute_process(COMMAND ${EDITOR} ${args} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 20)
  if(NOT rc EQUAL status OR NOT out MATCHES "${out_match}" OR NOT err MATCHES "${err_match}")
    message(FATAL_ERROR "zarnok-editor ${args}: status ${rc}, stdout [${out}], stderr [${err}]")
  endif()
endfunction()
set(ENV{DISPLAY} "")
set(ENV{WAYLAND_DISPLAY} "")
set(ENV{QT_QPA_PLATFORM} "xcb")
expect("--help" 0 "^Usage: zarnok-editor \\[OPTION\\]\\.\\.\\. \\[FILE\\]" "^$")
expect("--version" 0 "^zarnok-editor 1\\.2\n$" "^$")
expect("--bogus" 2 "^$" "unknown option --bogus")
expect("a.dod;b.dod" 2 "^$" "one savegame at a time")
# Without a display: one line, exit status 1, no core dump.
expect("" 1 "^$" "^zarnok-editor: no display to open the window on \\(DISPLAY and WAYLAND_DISPLAY are not set\\)\n$")
set(ENV{DISPLAY} ":97")
expect("" 1 "^$" "^zarnok-editor: cannot open the window on the display :97\n$")
