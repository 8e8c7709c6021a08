; Default field: a flat grass field ringed by a tree line, with a hangar, a windsock and
; three trees across the runway from the pilot, lit by the afternoon sun. A light breeze blows down the runway (towards -z, so an aircraft starting
; towards +z takes off into the wind) and a thermal rises over the far corner of the field.
;
; World axes: x to the right of the runway, y up, z along the runway; lengths in metres.
; Expressions have no operator precedence: products inside sums are bracketed.

[Main]
ShortTitle=Default Field
WindowBackgroundColorR=0.55
WindowBackgroundColorG=0.70
WindowBackgroundColorB=0.95
ZoomWindowBackgroundColorR=0.55
ZoomWindowBackgroundColorG=0.70
ZoomWindowBackgroundColorB=0.95
FogPresent=1
FogStart=200
FogEnd=900
FOV=0.75
TimeFactor=1.0
MinimumCalcsPerSecond=120
SoundRolloffFactor=1.0

; The pilot stands beside the runway, level with the start point.
[Viewer]
PositionX=-12
PositionY=1.7
PositionZ=0

; The flown model starts on the runway centre line, heading down the runway.
[MainModel]
PositionX=0
PositionY=0
PositionZ=0
RotationY=0

[Models]
Ground
Hangar
Windsock
Tree
TreeLine

[Ground]
FileName=ground.3dm
[Hangar]
FileName=hangar.3dm
[Windsock]
FileName=windsock.3dm
[Tree]
FileName=tree.3dm
[TreeLine]
FileName=treeline.3dm

; The pilot looks across the runway (+x): the hangar, its door towards the runway, and the
; windsock stand on the far side, in view.
[SpawnList]
Field
Trees
HangarAcross
WindsockAcross
TreeWest
TreeEast
TreeFar

[Field]
ModelName=Ground
[Trees]
ModelName=TreeLine
[HangarAcross]
ModelName=Hangar
PositionX=45
PositionZ=-16
RotationY=-90
[WindsockAcross]
ModelName=Windsock
PositionX=30
PositionZ=14
[TreeWest]
ModelName=Tree
PositionX=-60
PositionZ=-40
[TreeEast]
ModelName=Tree
PositionX=55
PositionZ=10
RotationY=40
[TreeFar]
ModelName=Tree
PositionX=20
PositionZ=160
RotationY=75

[Lights]
Sun

; The sun stands behind the pilot's left shoulder, so the side of a model that faces the
; pilot is lit.
[Sun]
Type=Directional
VectorX=0.6
VectorY=-1.0
VectorZ=0.3
ColorR=1.0
ColorG=0.96
ColorB=0.88
AmbientFactor=0.6

[Winds]
Breeze
Thermal

; A wind vector is added to the motion of a surface through the air, so it points the
; opposite way to the moving air: against the direction the wind blows.
;
; A cylinder 1 km long and 500 m in radius around the runway: the air moves 2 m/s down the
; runway (towards -z). In zone axes x runs along the cylinder's axis (here +z of the world).
[Breeze]
PositionZ=-500
OrientationZ=1
Radius=500
Length=1000
WindVectorX=2

; A column of rising air 30 m in radius over the far right corner of the field; it lifts
; 1.5 m/s in its middle, falling off to nothing at its edge (_VectorY and _VectorZ are the
; point's distances across the column's axis).
[Thermal]
PositionX=80
PositionZ=120
OrientationY=1
Radius=30
Length=400
WindVectorX=-1.5*(1-(((_VectorY*_VectorY)+(_VectorZ*_VectorZ))/900))

[Colliders]
HangarBlock
TreeWestCrown
TreeEastCrown
TreeFarCrown

[HangarBlock]
PositionX=45
PositionY=3
PositionZ=-16
Radius=7
Message=You flew into the hangar!
[TreeWestCrown]
PositionX=-60
PositionY=5
PositionZ=-40
Radius=3
Message=You hit a tree!
[TreeEastCrown]
PositionX=55
PositionY=5
PositionZ=10
Radius=3
Message=You hit a tree!
[TreeFarCrown]
PositionX=20
PositionY=5
PositionZ=160
Radius=3
Message=You hit a tree!
