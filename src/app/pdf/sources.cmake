# Files of src/app/pdf/, relative to src/app.
list(APPEND SORIN_APP_SOURCES pdf/pdf_rasteriser.h pdf/pdf_rasteriser.cpp)
