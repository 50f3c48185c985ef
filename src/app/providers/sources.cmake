# Files of src/app/providers/, relative to src/app.
