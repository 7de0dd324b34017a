# mb_embed_text(<out.cpp> <namespace> <function> FILES f1 f2 ...)
# Generates a .cpp defining `std::string_view <namespace>::<function>(std::string_view name)`
# that returns the bytes of each listed file by its base name (empty when unknown).
function(mb_embed_text out ns fn)
  cmake_parse_arguments(E "" "" "FILES" ${ARGN})
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DNS=${ns} -DFN=${fn} "-DFILES=${E_FILES}"
            -P "${CMAKE_SOURCE_DIR}/cmake/embed_run.cmake"
    DEPENDS ${E_FILES} "${CMAKE_SOURCE_DIR}/cmake/embed_run.cmake"
    VERBATIM)
endfunction()
