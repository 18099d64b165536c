# Draws the picture of the base. Not part of the build's outputs: run it by
# hand and commit what it writes:
#   cmake --build BUILD --target make_base_picture
#   BUILD/tools/make_base_picture assets/base.bmp
add_executable(make_base_picture ${CMAKE_CURRENT_LIST_DIR}/make_base_picture.cpp)
target_link_libraries(make_base_picture PRIVATE Qt6::Gui)
