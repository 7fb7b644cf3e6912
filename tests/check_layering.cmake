# Fails when a file of the lower layers reaches above itself or sideways. None of platform, xml,
# zip, deflate, salvage, workspace, completion and package includes a Qt header or anything of
# the jobs or the layers above. Below that: platform knows none of the others; xml knows only
# platform; zip (the ZIP format, shared by readers and the writer) knows only platform; deflate
# (deflate read bit by bit) knows xml and platform but no ZIP record; salvage (the decisions of
# deep salvage) knows all of those and hands its parts to a store without knowing the work folder;
# workspace knows salvage; completion knows xml and workspace but reads no ZIP; the package
# writer knows zip and workspace but neither salvage nor completion.
set(bad "")
function(check_layer layer regex what)
  file(GLOB_RECURSE sources "${ROOT}/src/${layer}/*.h" "${ROOT}/src/${layer}/*.cpp")
  foreach(source ${sources})
    file(STRINGS "${source}" hits REGEX "${regex}")
    if(hits)
      list(APPEND bad "${source} (${what})")
    endif()
  endforeach()
  set(bad "${bad}" PARENT_SCOPE)
endfunction()
function(check_not_including layer)
  foreach(other ${ARGN})
    check_layer(${layer} "#[ \t]*include[ \t]*\"${other}/" "includes ${other}")
  endforeach()
  set(bad "${bad}" PARENT_SCOPE)
endfunction()
foreach(layer platform xml zip deflate salvage workspace completion package)
  check_layer(${layer} "#[ \t]*include[ \t]*<Q" "Qt")
  check_not_including(${layer} jobs ui app cli richmsg)
endforeach()
check_not_including(platform xml zip deflate salvage workspace completion package engine)
check_not_including(xml zip deflate salvage workspace completion package engine)
check_not_including(zip xml deflate salvage workspace completion package engine)
check_not_including(deflate zip salvage workspace completion package engine)
check_not_including(salvage workspace completion package engine)
check_not_including(workspace completion package engine)
check_not_including(completion zip deflate salvage package engine)
check_not_including(package salvage completion engine)
if(bad)
  message(FATAL_ERROR "Layering broken: ${bad}")
endif()
message(STATUS "layering: no Qt below the jobs; platform -> xml -> zip -> deflate -> salvage -> "
               "workspace -> {completion, package} -> jobs")
