# Files of src/app/l10n/, relative to src/app.
