# zentrax_windows_icon(ICON): a rule drawing ICON, the programs' Windows icon, from the desktop
# entry's SVG at every size Windows asks for. Each program draws its own copy: a rule is seen
# only by the targets of the folder that defines it.
function(zentrax_windows_icon icon)
  find_program(ZENTRAX_CONVERT NAMES convert REQUIRED)
  add_custom_command(
    OUTPUT ${icon}
    COMMAND ${ZENTRAX_CONVERT} -background none ${PROJECT_SOURCE_DIR}/packaging/zentrax-editor.svg
            -define icon:auto-resize=256,48,32,16 ${icon}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/zentrax-editor.svg
    COMMENT "Drawing the Windows icon ${icon}"
    VERBATIM)
endfunction()
