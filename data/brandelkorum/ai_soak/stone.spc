SPECIES
; The soak level's copy of the content's side in \sides\stone, with its classes and prototypes,
; producing ten times faster, so that twenty minutes of game time see the whole build chain.
Color {0.95 0.55 0.15}
SensorRange 30
MassDensity 2600
DistanceAttackWeight 0.4
PriorityAttackWeight 0.6
HydrogeniumQuality 0.8
FerrumQuality 1.4
UraniumQuality 1.2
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
AddCharacter Commander \sides\stone\commander.chr
Selection \interface\selection.lwo
Highlight \interface\highlight.ase
AddObjectClass Factory \sides\stone\factory.cls
AddObjectClass Harvester \sides\stone\harvester.cls
AddObjectClass Fighter \sides\stone\fighter.cls
AddObjectClass Builder \sides\stone\builder.cls
AddObjectClass Defender \sides\stone\defender.cls
AddObjectClass Destroyer \sides\stone\destroyer.cls
AddObjectClass Laboratory \sides\stone\laboratory.cls
AddObjectClass "Power Station" \sides\stone\power_station.cls
AddObjectClass Transporter \sides\stone\transporter.cls
