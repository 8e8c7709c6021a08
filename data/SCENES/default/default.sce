; Default field: a flat grass field with a hangar and a windsock across the runway from the
; pilot, trees in groups round it and in a few copses, under a layer of cloud and lit by the
; afternoon sun. A light breeze blows down the runway (towards -z, so an aircraft starting
; towards +z takes off into the wind) and a thermal rises over the far corner of the field.
; The ground and the sky reach out 30 km; the haze hides where they end.
;
; World axes: x to the right of the runway, y up, z along the runway; lengths in metres.
; Expressions have no operator precedence: products inside sums are bracketed.
;
; The scenery models live beside this file, so the models folder holds only aircraft.

[Main]
ShortTitle=Default Field
; The background shows only beyond the far clipping distance (10 km), where everything is
; fully fogged: it is the fog's colour (181, 181, 255), so the horizon shows no edge.
WindowBackgroundColorR=0.71
WindowBackgroundColorG=0.71
WindowBackgroundColorB=1.0
ZoomWindowBackgroundColorR=0.55
ZoomWindowBackgroundColorG=0.70
ZoomWindowBackgroundColorB=0.95
; The haze: clear over the field and its trees, thickening over the next kilometres until
; ground and sky fade into the fog's colour at 6 km.
FogPresent=1
FogStart=250
FogEnd=6000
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
Wood
Sky

[Ground]
FileName=ground.3dm
[Hangar]
FileName=hangar.3dm
[Windsock]
FileName=windsock.3dm
[Wood]
FileName=wood.3dm
[Sky]
FileName=sky.3dm

; The pilot looks across the runway (+x): the hangar, its door towards the runway, and the
; windsock stand on the far side, in view. The scenery stands still, each piece one
; instance: the wood is a handful of meshes, not an object per tree, so a recording holds
; a few entries a frame for it.
; The instances are drawn in this order: the hangar, windsock and trees come before the
; ground they stand on and the cloud layer last, so the depth test turns away the ground
; and sky they hide before those are filled, not after. The ground still comes before the
; flown model, whose shadow is laid over it. The picture is the same in any order.
[SpawnList]
HangarAcross
WindsockAcross
Trees
Field
Clouds

[Field]
ModelName=Ground
[Trees]
ModelName=Wood
[HangarAcross]
ModelName=Hangar
PositionX=45
PositionZ=-16
RotationY=-90
[WindsockAcross]
ModelName=Windsock
PositionX=30
PositionZ=14
[Clouds]
ModelName=Sky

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

; The hangar and the crowns of the trees in the field (the trees of wood.3dm that stand
; inside the ring).
[Colliders]
HangarBlock
TreeWestCrown
TreeWestSpruce
TreeWestPoplar
TreeWestSmall
TreeEastCrown
TreeFarCrown
TreeFarSpruce
TreeFarSmall
SpruceLeft
SpruceLeftSmall

[HangarBlock]
PositionX=45
PositionY=3
PositionZ=-16
Radius=7
Message=You flew into the hangar!
[TreeWestCrown]
PositionX=-60
PositionY=6.5
PositionZ=-40
Radius=3.5
Message=You hit a tree!
[TreeWestSpruce]
PositionX=-66
PositionY=6
PositionZ=-33
Radius=4
Message=You hit a tree!
[TreeWestPoplar]
PositionX=-53
PositionY=9
PositionZ=-47
Radius=3.5
Message=You hit a tree!
[TreeWestSmall]
PositionX=-70
PositionY=5.5
PositionZ=-46
Radius=3
Message=You hit a tree!
[TreeEastCrown]
PositionX=55
PositionY=6
PositionZ=10
Radius=3.5
Message=You hit a tree!
[TreeFarCrown]
PositionX=20
PositionY=9.5
PositionZ=160
Radius=4
Message=You hit a tree!
[TreeFarSpruce]
PositionX=27
PositionY=5.5
PositionZ=166
Radius=3.5
Message=You hit a tree!
[TreeFarSmall]
PositionX=14
PositionY=6
PositionZ=170
Radius=3.2
Message=You hit a tree!
[SpruceLeft]
PositionX=-45
PositionY=6
PositionZ=95
Radius=4
Message=You hit a tree!
[SpruceLeftSmall]
PositionX=-50
PositionY=4
PositionZ=101
Radius=3
Message=You hit a tree!
