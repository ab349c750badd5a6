SPECIES
Color {0.8 0.45 0.2}
ProductionEfficiency 5
AddObjectClass Drones drones.cls
AddObjectClass Works works.cls
AddObjectClass Fighter fighters.cls
