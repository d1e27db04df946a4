# topten.exe: a 32-bit GUI-subsystem program that never opens a window,
# stripped and small, importing only KERNEL32.dll and msvcrt.dll.
set_target_properties(topten PROPERTIES WIN32_EXECUTABLE ON)
target_link_options(topten PRIVATE -mwindows -Wl,--gc-sections)
topten_ship_binary(topten)
# Only function sections: with data sections, MinGW's linker stores the run's
# zero-filled buffers as initialized data, adding 70 KiB of zeros to the file.
target_compile_options(topten_run PRIVATE -ffunction-sections)

# The version resource, made with MinGW's windres from the project's version.
enable_language(RC)
configure_file(${PROJECT_SOURCE_DIR}/app/topten.rc.in ${CMAKE_BINARY_DIR}/topten.rc @ONLY)
target_sources(topten PRIVATE ${CMAKE_BINARY_DIR}/topten.rc)
