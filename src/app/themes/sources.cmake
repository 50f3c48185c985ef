# Files of src/app/themes/, relative to src/app.
