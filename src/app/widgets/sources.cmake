# Files of src/app/widgets/, relative to src/app.
