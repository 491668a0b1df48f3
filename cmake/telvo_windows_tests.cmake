# The tests that build for Windows (filled in below).
