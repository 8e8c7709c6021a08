field.sce
trainer.3dm
glider.3dm
