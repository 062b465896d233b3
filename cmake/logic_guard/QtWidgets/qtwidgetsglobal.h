// Found before Qt's own header only when compiling app_logic: every Qt Widgets
// header includes this one first, so a widget include in logic stops here.
#error "app_logic must not include Qt Widgets headers: move this code to a UI area"
