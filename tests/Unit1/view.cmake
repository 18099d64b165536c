# The view, its picture and the frame timer, on the offscreen platform.
basestation_add_test(ViewTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PictureFileTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ViewDrawTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ViewTimerTest.cpp
  LIBS dxview)

# What needs a real X server: activation by the window system and the
# Present wait. One program under a private Xvfb.
add_executable(ViewX11Test
  ${CMAKE_CURRENT_LIST_DIR}/ViewActivationTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewPresentTest.cpp)
target_link_libraries(ViewX11Test PRIVATE test_qt_main dxview PkgConfig::XCB)
add_test(NAME ViewX11Test COMMAND ${BASESTATION_XVFB_RUN} $<TARGET_FILE:ViewX11Test>)
set_tests_properties(ViewX11Test PROPERTIES TIMEOUT 120 ENVIRONMENT "${BASESTATION_X11_ENV}")
