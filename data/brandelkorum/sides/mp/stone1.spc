SPECIES
; The multiplayer maps' Stone side of colour 1 (red): the content's side in \sides\stone, with its
; classes, prototypes and research, producing six times faster, the pace of a multiplayer game.
Color {0.9 0.2 0.15}
SensorRange 30
MassDensity 2600
DistanceAttackWeight 0.4
PriorityAttackWeight 0.6
HydrogeniumQuality 0.8
FerrumQuality 1.4
UraniumQuality 1.2
PlumbumQuality 0.5
HarvestEfficiency 25
ProductionEfficiency 6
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
AddInventionClass Harvest \sides\stone\research_harvest.icl
AddInventionClass Harvester \sides\stone\research_harvester.icl
AddInventionClass Mothership \sides\stone\research_mothership.icl
AddInventionClass Power \sides\stone\research_power.icl
AddInventionClass Production \sides\stone\research_production.icl
AddInventionClass Sell \sides\stone\research_sell.icl
AddInventionClass Shield \sides\stone\research_shield.icl
AddInventionClass Spark \sides\stone\research_spark.icl
AddInventionClass Blast \sides\stone\research_blast.icl
AddInventionClass Chaos \sides\stone\research_chaos.icl
AddInventionClass Shock \sides\stone\research_shock.icl
AddInventionClass Nullify \sides\stone\research_nullify.icl
AddInventionClass Outburst \sides\stone\research_outburst.icl
