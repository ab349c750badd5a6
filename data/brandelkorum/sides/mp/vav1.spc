SPECIES
; The multiplayer maps' Vav side of colour 1 (red): the content's side in \sides\vav, with its
; classes, prototypes and research, producing six times faster, the pace of a multiplayer game.
Color {0.9 0.2 0.15}
SensorRange 30
MassDensity 2600
DistanceAttackWeight 0.4
PriorityAttackWeight 0.6
HydrogeniumQuality 1.2
FerrumQuality 1
UraniumQuality 1.5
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
AddInventionClass Harvest \sides\vav\research_harvest.icl
AddInventionClass Harvester \sides\vav\research_harvester.icl
AddInventionClass Mothership \sides\vav\research_mothership.icl
AddInventionClass Power \sides\vav\research_power.icl
AddInventionClass Production \sides\vav\research_production.icl
AddInventionClass Sell \sides\vav\research_sell.icl
AddInventionClass Shield \sides\vav\research_shield.icl
AddInventionClass Spark \sides\vav\research_spark.icl
AddInventionClass Blast \sides\vav\research_blast.icl
AddInventionClass Chaos \sides\vav\research_chaos.icl
AddInventionClass Shock \sides\vav\research_shock.icl
AddInventionClass Nullify \sides\vav\research_nullify.icl
AddInventionClass Outburst \sides\vav\research_outburst.icl
