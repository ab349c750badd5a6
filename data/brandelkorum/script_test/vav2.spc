SPECIES
Color {0.3 0.6 0.95}
AddCharacter Pilot pilot.chr
AddObjectClass Ships ships.cls
AddObjectClass Base base.cls
AddInventionClass Power ideas.icl
AddInventionClass Shield ideas.icl
