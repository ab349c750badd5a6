SPECIES
Color {0.25 0.55 0.9}
; The economy: what production, harvesting and repairs run at, what ferrum is worth, what selling and
; a lost object give back, and how far the side's objects see (times their size).
ProductionEfficiency 30
HarvestEfficiency 8
RepairEfficiency 5
FerrumQuality 1
RetailRatio 0.5
RefundRatio 0.25
RepairRatio 0.5
SensorRange 20
AddObjectClass Ships ships.cls
