SPECIES
; The Vav campaign's computer-played copy of the side in \sides\davozad, with its classes, prototypes
; and inventions, producing ten times faster: the opponent's works keep pace with the player's army.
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
AddCharacter Commander \sides\davozad\commander.chr
Selection \interface\selection.lwo
Highlight \interface\highlight.ase
AddObjectClass Factory \sides\davozad\factory.cls
AddObjectClass Harvester \sides\davozad\harvester.cls
AddObjectClass Fighter \sides\davozad\fighter.cls
AddObjectClass Builder \sides\davozad\builder.cls
AddObjectClass Defender \sides\davozad\defender.cls
AddObjectClass Destroyer \sides\davozad\destroyer.cls
AddObjectClass Laboratory \sides\davozad\laboratory.cls
AddObjectClass "Power Station" \sides\davozad\power_station.cls
AddObjectClass Transporter \sides\davozad\transporter.cls
AddInventionClass Harvest \sides\davozad\research_harvest.icl
AddInventionClass Harvester \sides\davozad\research_harvester.icl
AddInventionClass Mothership \sides\davozad\research_mothership.icl
AddInventionClass Power \sides\davozad\research_power.icl
AddInventionClass Production \sides\davozad\research_production.icl
AddInventionClass Sell \sides\davozad\research_sell.icl
AddInventionClass Shield \sides\davozad\research_shield.icl
AddInventionClass Spark \sides\davozad\research_spark.icl
AddInventionClass Blast \sides\davozad\research_blast.icl
AddInventionClass Chaos \sides\davozad\research_chaos.icl
AddInventionClass Shock \sides\davozad\research_shock.icl
AddInventionClass Nullify \sides\davozad\research_nullify.icl
AddInventionClass Outburst \sides\davozad\research_outburst.icl
