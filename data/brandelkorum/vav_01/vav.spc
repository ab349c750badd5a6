SPECIES
Color {0.25 0.55 0.9}
AddObjectClass Ships ships.cls
