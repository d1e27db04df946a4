# The documents a release ships (README, REFERENCE, PROTOCOL), made from
# their templates for one platform with the version filled in
# (make-readme.py). Sets <PREFIX>_README, <PREFIX>_REFERENCE and
# <PREFIX>_PROTOCOL to the files made in the build tree.
#   topten_release_documents(PREFIX windows|linux COMMENT_SUFFIX)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
function(topten_release_documents prefix platform suffix)
  foreach(document README REFERENCE PROTOCOL)
    set(made ${PROJECT_BINARY_DIR}/${document}-${platform}.md)
    add_custom_command(
      OUTPUT ${made}
      COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/make-readme.py
              ${PROJECT_SOURCE_DIR}/${document}-release.md ${made} --platform=${platform}
              TOPTEN_VERSION=${PROJECT_VERSION}
      DEPENDS ${PROJECT_SOURCE_DIR}/cmake/make-readme.py ${PROJECT_SOURCE_DIR}/${document}-release.md
      COMMENT "${document}.md ${suffix}"
      VERBATIM)
    set(${prefix}_${document} ${made} PARENT_SCOPE)
  endforeach()
endfunction()
