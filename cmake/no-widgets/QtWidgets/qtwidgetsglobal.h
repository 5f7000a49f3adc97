// Found first on the include path of a library that links no widgets (see
// velorin_keep_widgets_out() in VelorinHeaders.cmake): every QtWidgets header
// that declares a widget includes this one, so a widget cannot creep into
// such a library through Qt's include root.
#error "a QtWidgets header in a library that links no widgets"
