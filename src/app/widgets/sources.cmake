# Files of src/app/widgets/, relative to src/app.
list(APPEND SORIN_APP_QML widgets/MessageBar.qml)
list(APPEND SORIN_APP_QML widgets/OpenFailedDialog.qml)
