# What is made of the picture of the base: its colour key and the station's
# icon (the window's, and the menu entry's at build time).
add_library(station_picture STATIC
  ${CMAKE_CURRENT_LIST_DIR}/PictureKey.h ${CMAKE_CURRENT_LIST_DIR}/PictureKey.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StationIcon.h ${CMAKE_CURRENT_LIST_DIR}/StationIcon.cpp)
target_include_directories(station_picture PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(station_picture PUBLIC Qt6::Gui)

# The view, its picture store and the frame timer; the picture of the base is
# compiled in.
add_library(dxview STATIC
  ${CMAKE_CURRENT_LIST_DIR}/TDXDraw.h ${CMAKE_CURRENT_LIST_DIR}/TDXDraw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TDXCanvas.h ${CMAKE_CURRENT_LIST_DIR}/TDXCanvas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TDXImageList.h ${CMAKE_CURRENT_LIST_DIR}/TDXImageList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TPictureCollectionItem.h ${CMAKE_CURRENT_LIST_DIR}/TPictureCollectionItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TDXTimer.h ${CMAKE_CURRENT_LIST_DIR}/TDXTimer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VBlankWait.h ${CMAKE_CURRENT_LIST_DIR}/VBlankWait.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PresentWait.h ${CMAKE_CURRENT_LIST_DIR}/PresentWait.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RefreshPeriodWait.h ${CMAKE_CURRENT_LIST_DIR}/RefreshPeriodWait.cpp)
target_include_directories(dxview PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_precompile_headers(dxview PRIVATE ${STATION_WIDGET_HEADERS})
target_link_libraries(dxview PUBLIC Qt6::Widgets station_font PRIVATE station_picture PkgConfig::XCB)

set_source_files_properties(${PROJECT_SOURCE_DIR}/assets/base.bmp PROPERTIES QT_RESOURCE_ALIAS base.bmp)
qt_add_resources(dxview dxview_pictures PREFIX /pictures
  FILES ${PROJECT_SOURCE_DIR}/assets/base.bmp)
