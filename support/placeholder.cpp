// Filled by the operations of this library.
