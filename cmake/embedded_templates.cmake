# Templates compiled into a library byte for byte: embed_template(TARGET_VAR SOURCE HEADER
# VARIABLE) turns res/SOURCE into generated/FOLDER/HEADER, an array named VARIABLE, and appends
# the header to the list named TARGET_VAR in the caller's scope.
function(embed_template list source header variable)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/generated/${folder}/${header})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/res/${source} -DOUTPUT=${output}
            -DVARIABLE=${variable} -P ${PROJECT_SOURCE_DIR}/cmake/embed_template.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/res/${source} ${PROJECT_SOURCE_DIR}/cmake/embed_template.cmake
    COMMENT "Embedding res/${source}")
  set(${list} ${${list}} ${output} PARENT_SCOPE)
endfunction()
