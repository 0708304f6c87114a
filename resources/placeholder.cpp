// Filled by the icon table.
