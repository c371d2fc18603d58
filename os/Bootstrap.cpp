// Lists every backend of the run-time choices, in order of preference.
