' An empty program: what the runner costs before any script work.
