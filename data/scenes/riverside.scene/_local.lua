
-- scripts for scene scenes\riverside.scene


