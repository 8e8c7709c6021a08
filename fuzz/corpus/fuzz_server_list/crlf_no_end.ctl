field.sce
trainer.3dm

MODELS\jets\f.3dm