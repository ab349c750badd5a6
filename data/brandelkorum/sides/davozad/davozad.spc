SPECIES
; The Davozad: a third side that comes through the portals; its one factory, the Collapsar, builds
; everything, and it needs no power stations.
Color {0.45 0.9 0.3}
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
AddCharacter Commander commander.chr
Selection \interface\selection.lwo
Highlight \interface\highlight.ase
AddObjectClass Factory factory.cls
AddObjectClass Harvester harvester.cls
AddObjectClass Fighter fighter.cls
AddObjectClass Builder builder.cls
AddObjectClass Defender defender.cls
AddObjectClass Destroyer destroyer.cls
AddObjectClass Laboratory laboratory.cls
AddObjectClass "Power Station" power_station.cls
AddObjectClass Transporter transporter.cls
AddInventionClass Harvest research_harvest.icl
AddInventionClass Harvester research_harvester.icl
AddInventionClass Mothership research_mothership.icl
AddInventionClass Power research_power.icl
AddInventionClass Production research_production.icl
AddInventionClass Sell research_sell.icl
AddInventionClass Shield research_shield.icl
AddInventionClass Spark research_spark.icl
AddInventionClass Blast research_blast.icl
AddInventionClass Chaos research_chaos.icl
AddInventionClass Shock research_shock.icl
AddInventionClass Nullify research_nullify.icl
AddInventionClass Outburst research_outburst.icl
