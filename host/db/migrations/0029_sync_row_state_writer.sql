-- The device that wrote the version a row holds here. At equal times the conflict rule weighs the
-- remote device against that writer, not against this device: a version received from a third
-- device, or a second write of one device in the same millisecond, must be decided as every other
-- device decides it. Rows stored before this column have no writer and are weighed against this
-- device.
ALTER TABLE sync_row_state ADD COLUMN writer_uuid TEXT;
