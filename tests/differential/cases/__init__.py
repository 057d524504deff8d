"""The families of generated cases, one module each."""
