SPECIES
; The soak level's copy of the content's side in \sides\vav, with its classes and prototypes,
; producing ten times faster, so that twenty minutes of game time see the whole build chain.
Color {0.2 0.85 0.8}
SensorRange 30
MassDensity 2600
DistanceAttackWeight 0.4
PriorityAttackWeight 0.6
HydrogeniumQuality 1.2
FerrumQuality 1
UraniumQuality 1.5
PlumbumQuality 0.5
HarvestEfficiency 25
ProductionEfficiency 10
ResearchEfficiency 1
RepairEfficiency 1
ShockWaveRange 3
MissileShieldFactor 1
LaserShieldFactor 1
RandomShieldFactor 0.5
RandomShieldProbability 0.1
StaticForceFactor 1
KineticForceFactor 1
RandomForceFactor 1
RandomForceProbability 0.05
RefundRatio 0.5
RetailRatio 0.5
RepairRatio 0.4
PowerSavingEfficiency 0.5
AddCharacter Commander \sides\vav\commander.chr
Selection \interface\selection.lwo
Highlight \interface\highlight.ase
AddObjectClass Factory \sides\vav\factory.cls
AddObjectClass Harvester \sides\vav\harvester.cls
AddObjectClass Fighter \sides\vav\fighter.cls
AddObjectClass Builder \sides\vav\builder.cls
AddObjectClass Defender \sides\vav\defender.cls
AddObjectClass Destroyer \sides\vav\destroyer.cls
AddObjectClass Laboratory \sides\vav\laboratory.cls
AddObjectClass "Power Station" \sides\vav\power_station.cls
AddObjectClass Transporter \sides\vav\transporter.cls
