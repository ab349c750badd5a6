// The carrier of the standard headers' precompiled header (cmake/Helpers.cmake): no code of its own.
