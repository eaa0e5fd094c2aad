// The owner-drawn controls grow here.
